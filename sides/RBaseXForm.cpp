// SPDX-License-Identifier: MIT
#include "sides/RBaseXForm.h"

// Each concrete side sets its own type code after this constructor has run.
RBaseXForm::RBaseXForm(RBoxPoint& start, RBoxPoint& end)
    : type_(0)
    , start_(&start)
    , end_(&end) {}

RBaseXForm::RBaseXForm(const RBaseXForm& other)
    : type_(other.type_)
    , start_(other.start_)
    , end_(other.end_) {}

// A copy bends the same handles as its source: only the pointers are taken over.
RBaseXForm& RBaseXForm::operator=(const RBaseXForm& other) {
    type_ = other.type_;
    start_ = other.start_;
    end_ = other.end_;
    return *this;
}

RBaseXForm::~RBaseXForm() {
    start_ = nullptr;
    end_ = nullptr;
}

int RBaseXForm::moverel(double dx, double dy) {
    start_->move(dx, dy);
    end_->move(dx, dy);
    return 0;
}

RBoxPoint* RBaseXForm::hit(double, double, int&, double) {
    return nullptr;
}

void RBaseXForm::scaleData(double, double) {}
