# Builds the browser editor: cmake -DSOURCE_DIR=<tree> -DWEB_DIR=<dir> [-DEMCMAKE=emcmake]
# [-DNPM=npm] -P BuildEditor.cmake
#
#   <dir>/module  the library and bindings.cpp built with emscripten (configured once)
#   <dir>/npm     web/package.json's packages (npm ci, again when the lock file changes) and
#                 the browser tests beside them
#   <dir>/site    the page: index.html, style.css, src/, vendor/svg-pathdata/, quadrix.js
#                 and quadrix.wasm, ready for a static server
cmake_minimum_required(VERSION 3.25)
if(NOT EMCMAKE)
  set(EMCMAKE emcmake)
endif()
if(NOT NPM)
  set(NPM npm)
endif()
set(web ${SOURCE_DIR}/web)
# Debian's em++ finds its JavaScript modules only through NODE_PATH.
set(ENV{NODE_PATH} /usr/share/nodejs)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "browser editor: ${what} failed (${rc})")
  endif()
endfunction()

# The module.
set(module ${WEB_DIR}/module)
if(NOT EXISTS ${module}/CMakeCache.txt)
  find_program(ninja NAMES ninja ninja-build)
  set(generator)
  if(ninja)
    set(generator -G Ninja)
  endif()
  run("configuring the emscripten build"
      ${EMCMAKE} ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${module} ${generator} -Wno-dev
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DQUADRIX_TESTS=OFF
      -DQUADRIX_BENCH=OFF -DQUADRIX_EXAMPLES=OFF -DQUADRIX_FUZZ=OFF -DQUADRIX_WEB=OFF)
endif()
run("building the module" ${CMAKE_COMMAND} --build ${module} --target quadrix_web_module)

# The npm packages, installed exactly as the lock file records them.
set(npm ${WEB_DIR}/npm)
file(MAKE_DIRECTORY ${npm})
file(SHA256 ${web}/package-lock.json lock)
set(stamp ${npm}/node_modules/.quadrix-lock)
set(installed "")
if(EXISTS ${stamp})
  file(READ ${stamp} installed)
endif()
if(NOT installed STREQUAL lock)
  file(COPY_FILE ${web}/package.json ${npm}/package.json)
  file(COPY_FILE ${web}/package-lock.json ${npm}/package-lock.json)
  run("npm ci" ${NPM} ci --no-audit --no-fund --prefix ${npm})
  file(WRITE ${stamp} ${lock})
endif()
file(GLOB tests ${web}/test/*.js)
file(COPY ${tests} DESTINATION ${npm}/test)

# The site.
set(site ${WEB_DIR}/site)
file(MAKE_DIRECTORY ${site}/src ${site}/vendor/svg-pathdata)
foreach(f index.html style.css)
  file(COPY_FILE ${web}/${f} ${site}/${f} ONLY_IF_DIFFERENT)
endforeach()
file(GLOB sources ${web}/src/*.js)
file(COPY ${sources} DESTINATION ${site}/src)
file(GLOB vendor ${npm}/node_modules/svg-pathdata/dist/*.js)
file(COPY ${vendor} ${npm}/node_modules/svg-pathdata/LICENSE DESTINATION ${site}/vendor/svg-pathdata)
file(COPY ${npm}/node_modules/svg-pathdata/dist/transformers DESTINATION ${site}/vendor/svg-pathdata
     FILES_MATCHING PATTERN "*.js")
foreach(f quadrix.js quadrix.wasm)
  file(COPY_FILE ${module}/web/${f} ${site}/${f} ONLY_IF_DIFFERENT)
endforeach()
