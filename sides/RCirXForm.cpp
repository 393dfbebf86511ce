// SPDX-License-Identifier: MIT
#include "sides/RCirXForm.h"

#include "sides/RArcCache.h"

RCirXForm::RCirXForm(RBoxPoint& start, RBoxPoint& end)
    : RBaseXForm(start, end)
    , middle_()
    , result_()
    , inverse_(0.0)
    , cache_(new RArcCache) {
    type_ = 3;
    middle_.xval() = (end.xval() - start.xval()) * 0.5 + start.xval();
    middle_.yval() = (end.yval() - start.yval()) * 0.5 + start.yval();
    cache_->keep(start, middle_, end);
}

// The kept circle holds values only, no pointers, and the copy shares the start and end
// handles, so it may be copied as it is: it is checked against the handles before any use.
RCirXForm::RCirXForm(const RCirXForm& other)
    : RBaseXForm(other)
    , middle_(other.middle_)
    , result_(other.result_)
    , inverse_(other.inverse_)
    , cache_(new RArcCache(*other.cache_)) {}

RCirXForm& RCirXForm::operator=(const RCirXForm& other) {
    RBaseXForm::operator=(other);
    middle_ = other.middle_;
    result_ = other.result_;
    inverse_ = other.inverse_;
    *cache_ = *other.cache_;
    return *this;
}

RCirXForm::~RCirXForm() {
    delete cache_;
}

RBoxPoint& RCirXForm::eval(double t) {
    double x;
    double y;
    evalKept(t, x, y);
    return result_;
}

double& RCirXForm::evalinv(const RBoxPoint& p) {
    keepCurrent();
    inverse_ = cache_->circle.inverse(p.xval(), p.yval());
    return inverse_;
}

int RCirXForm::moverel(double dx, double dy) {
    middle_.move(dx, dy);
    return RBaseXForm::moverel(dx, dy);
}

RBoxPoint* RCirXForm::hit(double x, double y, int&, double tol) {
    return middle_.hit(x, y, tol) ? &middle_ : nullptr;
}

void RCirXForm::scaleData(double sx, double sy) {
    result_.scale(sx, sy);
    middle_.scale(sx, sy);
    RBaseXForm::scaleData(sx, sy);
}
