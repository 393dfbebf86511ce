# Checks the shared library's dynamic symbol table: every exported class is there, and no
# internal type leaks through a stray export macro. Run as
#   cmake -DNM=<nm> -DLIBRARY=<libquadrix.so> -P CheckExports.cmake
execute_process(COMMAND ${NM} -D --defined-only -C ${LIBRARY}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
set(required
  "RQuadrix::xform" "RQuadrix::inverseTs" "RQuadrix::write" "RMoveBox::hit"
  "typeinfo for RBoxPoint" "typeinfo for RBaseXForm" "RCirXForm::eval" "RGenXForm::eval"
  "RCirSpline::deform" "RList<RBoxPoint>::insert" "dot(RBoxPoint const&, RBoxPoint const&)"
  "arcToBezier(" "vtable for RStream" "typeinfo for RStream" "RMemoryStream::read"
  "RFileStream::read" "R2DTrans::R2DTrans" "RBezier::length" "computeCentre("
  "RQuadrix::inverseTsPrecise" "RQuadrix::checkValidity" "undeformBezierCurve(")
foreach(name ${required})
  string(FIND "${symbols}" "${name}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing export: ${name}")
  endif()
endforeach()
foreach(pattern "RLineXForm" "anonymous namespace" "quadrix_tol" "RQuadrixInternals"
        "quadrix_kernel" "quadrix_inverse" "MapperSnapshot" "mapBatch" "RArcCache")
  string(FIND "${symbols}" "${pattern}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "internal symbol exported: ${pattern}")
  endif()
endforeach()
message(STATUS "exports as expected")
