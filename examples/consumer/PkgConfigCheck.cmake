# Builds and runs the consumer with nothing but the flags the staged quadrix.pc gives.
# Expects PKG_CONFIG, STAGE, CXX, FLAGS (a list, may be empty), SOURCE and BINARY.
file(GLOB_RECURSE pc_files ${STAGE}/*/quadrix.pc)
if(NOT pc_files)
  message(FATAL_ERROR "no quadrix.pc under ${STAGE}")
endif()
list(GET pc_files 0 pc_file)
get_filename_component(pc_dir ${pc_file} DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pc_dir})
execute_process(COMMAND ${PKG_CONFIG} --cflags --libs quadrix
                OUTPUT_VARIABLE pc_flags OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pkg-config does not know quadrix")
endif()
execute_process(COMMAND ${PKG_CONFIG} --variable=libdir quadrix
                OUTPUT_VARIABLE libdir OUTPUT_STRIP_TRAILING_WHITESPACE)
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
execute_process(COMMAND ${CXX} -std=c++17 ${FLAGS} ${SOURCE} ${pc_flags}
                        -Wl,-rpath,${libdir} -o ${BINARY}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the consumer does not build with the pkg-config flags: ${pc_flags}")
endif()
execute_process(COMMAND ${BINARY} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the consumer built with pkg-config fails")
endif()
