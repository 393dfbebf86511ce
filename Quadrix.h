// SPDX-License-Identifier: MIT
// Everything a host needs: include this one header.
#pragma once

#include "deform/RArcToBezier.h"
#include "deform/RBezierDeform.h"
#include "deform/RCirSpline.h"
#include "geometry/R2DTrans.h"
#include "geometry/RApi.h"
#include "geometry/RBezier.h"
#include "geometry/RBezierCurve.h"
#include "geometry/RBoxPoint.h"
#include "geometry/RCoord.h"
#include "geometry/RGeomUtil.h"
#include "geometry/RList.h"
#include "geometry/RVector.h"
#include "persistence/RStream.h"
#include "quadrix/RMoveBox.h"
#include "quadrix/RQuadrix.h"
#include "quadrix/RQuadrixPreset.h"
#include "sides/RBaseXForm.h"
#include "sides/RCirXForm.h"
#include "sides/RGenXForm.h"
