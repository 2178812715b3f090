# cmake -DBUILD=<build folder> -P InstallTest.cmake
# Installs the build into a temporary prefix, under DESTDIR, and moved
# elsewhere; each installed gearloft must find the search program installed
# with it and search through it. Nothing is written outside the temporary
# folder but the install's own list of files in the build folder, which is
# put back as it was.
if(NOT BUILD)
  message(FATAL_ERROR "BUILD (the build folder) is not set")
endif()
set(tmp "$ENV{TMPDIR}")
if(tmp STREQUAL "")
  set(tmp /tmp)
endif()
string(RANDOM LENGTH 12 tag)
set(scratch "${tmp}/gearloft-install-test-${tag}")
file(MAKE_DIRECTORY "${scratch}")

set(manifest "${BUILD}/install_manifest.txt")
set(hadManifest FALSE)
if(EXISTS "${manifest}")
  file(READ "${manifest}" keptManifest)
  set(hadManifest TRUE)
endif()

set(failure "")
function(install_into prefix destdir)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${destdir}"
                          "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${prefix}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    set(failure "${failure}cmake --install --prefix ${prefix} (DESTDIR '${destdir}') failed: ${rc}\n${out}${err}\n" PARENT_SCOPE)
  endif()
endfunction()

# root: where the tree is; the program must name the search program in it.
function(check_installed what root)
  set(program "${root}/bin/gearloft")
  set(search "${root}/libexec/gearloft/gearloft-regexp-search")
  # The page engine's check goes with it.
  set(check "${root}/libexec/gearloft/gearloft-page-engine-check")
  foreach(file IN ITEMS "${program}" "${search}" "${check}")
    if(NOT EXISTS "${file}")
      set(failure "${failure}${what}: ${file} was not installed\n" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen "${program}" --check-search-program
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "search of \\(b\\) over abcabc: 2 matches\\."
     OR NOT out MATCHES "search program: ${search}\n")
    set(failure "${failure}${what}: ${program} --check-search-program gave ${rc}:\n${out}${err}\n" PARENT_SCOPE)
  endif()
endfunction()

install_into("${scratch}/prefix" "")
check_installed("--prefix" "${scratch}/prefix")
install_into("/opt/gearloft" "${scratch}/dest")
check_installed("DESTDIR" "${scratch}/dest/opt/gearloft")
file(RENAME "${scratch}/prefix" "${scratch}/moved" RESULT moved)
if(moved EQUAL 0)
  check_installed("moved after install" "${scratch}/moved")
else()
  set(failure "${failure}the installed tree could not be moved: ${moved}\n")
endif()

if(hadManifest)
  file(WRITE "${manifest}" "${keptManifest}")
else()
  file(REMOVE "${manifest}")
endif()
file(REMOVE_RECURSE "${scratch}")
if(NOT failure STREQUAL "")
  message(FATAL_ERROR "${failure}")
endif()
message(STATUS "installed gearloft finds and runs its search program")
