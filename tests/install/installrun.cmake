# Installs the build into a temporary prefix, checks the files, plays the
# installed demo with the installed program headless, opens the installed
# browser (which lists the installed games) and removes it all again through
# the manifest. The build's own manifest is kept as it was.
set(manifest ${BUILD}/install_manifest.txt)
if(EXISTS ${manifest})
  file(COPY_FILE ${manifest} ${manifest}.kept)
endif()
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc})")
endif()
file(COPY_FILE ${manifest} ${PREFIX}.manifest)
if(EXISTS ${manifest}.kept)
  file(RENAME ${manifest}.kept ${manifest})
else()
  file(REMOVE ${manifest})
endif()
foreach(f bin/veltamor bin/veltamor-build share/man/man6/veltamor.6 share/applications/veltamor.desktop
          share/icons/hicolor/48x48/apps/veltamor.png share/veltamor/games/demo.rpg)
  if(NOT EXISTS ${PREFIX}/${f})
    message(FATAL_ERROR "the install lacks ${f}")
  endif()
endforeach()

file(MAKE_DIRECTORY ${PREFIX}/run)
execute_process(COMMAND ${PREFIX}/bin/veltamor --headless --seed 1 --run-for 3000 --dump-state ${PREFIX}/run/state.json
                        ${PREFIX}/share/veltamor/games/demo.rpg
                WORKING_DIRECTORY ${PREFIX}/run RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed program failed (${rc}): ${out}")
endif()
file(READ ${PREFIX}/run/state.json state)
if(NOT state MATCHES "\"map\": 0")
  message(FATAL_ERROR "the installed demo did not start: ${state}")
endif()

# With no game, the browser lists the installed games as a place (the third
# entry): Home, two entries down, Enter opens it, Enter plays its first game.
file(WRITE ${PREFIX}/run/input.txt "700 home\n900 down\n1100 down\n1300 enter\n1600 enter\n")
execute_process(COMMAND ${PREFIX}/bin/veltamor --headless --seed 1 --run-for 4000 --input ${PREFIX}/run/input.txt
                        --dump-state ${PREFIX}/run/browsed.json
                WORKING_DIRECTORY ${PREFIX}/run RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(READ ${PREFIX}/run/browsed.json state)
if(NOT rc EQUAL 0 OR NOT state MATCHES "share/veltamor/games/demo.rpg")
  message(FATAL_ERROR "the installed browser did not play the installed demo (${rc}): ${out} ${state}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -DMANIFEST=${PREFIX}.manifest -P ${SOURCE}/scripts/uninstall.cmake
                RESULT_VARIABLE rc OUTPUT_QUIET)
file(STRINGS ${PREFIX}.manifest files)
foreach(f ${files})
  if(EXISTS ${f})
    message(FATAL_ERROR "uninstall left ${f}")
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
file(REMOVE ${PREFIX}.manifest)
