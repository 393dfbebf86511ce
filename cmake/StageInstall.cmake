# Installs a build tree into an empty staging prefix: expects BUILD and STAGE. The prefix is
# emptied first, so that a file the install no longer provides cannot linger from an earlier
# run and hide the fault from the consumer tests.
file(REMOVE_RECURSE ${STAGE})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${STAGE}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install into ${STAGE} failed")
endif()
