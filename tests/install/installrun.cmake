# Installs the build into a temporary prefix, checks the files (the
# metainfo, the MIME definition and the scalable icon with the tools of the
# desktop when they are there: appstreamcli, update-mime-database,
# desktop-file-validate, rsvg-convert), plays the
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
set(metainfo share/metainfo/io.github.veltamor.Veltamor.metainfo.xml)
set(mimexml share/mime/packages/veltamor.xml)
set(svgicon share/icons/hicolor/scalable/apps/veltamor.svg)
foreach(f bin/veltamor bin/veltamor-build share/man/man6/veltamor.6 share/applications/veltamor.desktop
          share/icons/hicolor/48x48/apps/veltamor.png ${svgicon} ${metainfo} ${mimexml}
          share/doc/veltamor/LICENSE share/veltamor/games/demo.rpg)
  if(NOT EXISTS ${PREFIX}/${f})
    message(FATAL_ERROR "the install lacks ${f}")
  endif()
endforeach()

# make install builds the target installables first: the program, the
# tools and the demo, none of the tests, benchmarks or fuzz targets (what a
# dry run of it would build, with the Makefile generators).
if(GENERATOR MATCHES "Makefiles")
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target installables -- -n
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "CMakeFiles/veltamor.dir" OR out MATCHES "(tests|bench|fuzz)/CMakeFiles/")
    message(FATAL_ERROR "the target installables builds more than is installed (${rc}): ${out}")
  endif()
endif()

# The manual page says how the program ends, what it reads from the
# environment and which files it keeps.
file(READ ${PREFIX}/share/man/man6/veltamor.6 text)
foreach(want ".SH EXIT STATUS" ".SH ENVIRONMENT" ".SH FILES" ".BR TMPDIR" ".B XDG_CONFIG_HOME" ".B XDG_DATA_HOME"
             ".B SDL_VIDEODRIVER" "veltamor.ini" "GAME.sav" "g_debug.txt")
  string(FIND "${text}" "${want}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the manual page lacks ${want}")
  endif()
endforeach()

# The metainfo: valid for AppStream, naming the desktop entry, the licence
# and the MIME type the entry declares.
file(READ ${PREFIX}/${metainfo} text)
foreach(want "<launchable type=\"desktop-id\">veltamor.desktop</launchable>" "<project_license>MIT</project_license>"
             "<mediatype>application/x-veltamor-rpg</mediatype>")
  string(FIND "${text}" "${want}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the metainfo lacks ${want}")
  endif()
endforeach()
find_program(APPSTREAMCLI appstreamcli)
if(APPSTREAMCLI)
  execute_process(COMMAND ${APPSTREAMCLI} validate --no-net ${PREFIX}/${metainfo}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "appstreamcli validate failed (${rc}): ${out}")
  endif()
endif()

# The MIME type: the desktop entry's type, known by its *.rpg name and by
# the first bytes of a game the builder wrote (the demo).
file(READ ${PREFIX}/share/applications/veltamor.desktop desktop)
if(NOT desktop MATCHES "MimeType=application/x-veltamor-rpg;")
  message(FATAL_ERROR "the desktop entry does not declare application/x-veltamor-rpg")
endif()
find_program(DESKTOPVALIDATE desktop-file-validate)
if(DESKTOPVALIDATE)
  execute_process(COMMAND ${DESKTOPVALIDATE} ${PREFIX}/share/applications/veltamor.desktop
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "desktop-file-validate failed (${rc}): ${out}")
  endif()
endif()
file(READ ${PREFIX}/${mimexml} text)
if(NOT text MATCHES "<mime-type type=\"application/x-veltamor-rpg\">" OR NOT text MATCHES "<glob pattern=\"\\*\\.rpg\"/>")
  message(FATAL_ERROR "the MIME definition lacks the type or its glob: ${text}")
endif()
file(READ ${PREFIX}/share/veltamor/games/demo.rpg head LIMIT 13 HEX)
if(NOT head STREQUAL "61726368696e796d2e6c6d7000")  # "archinym.lmp" and its 0 byte
  message(FATAL_ERROR "the demo does not begin as the MIME magic says: ${head}")
endif()
if(NOT text MATCHES "value=\"archinym.lmp\\\\0\"")
  message(FATAL_ERROR "the MIME magic is not the archive's first lump name")
endif()
find_program(UPDATEMIME update-mime-database)
if(UPDATEMIME)
  # The database built from it alone (in a copy) has the glob and the magic.
  # Its warnings are the output; the folder is on the data path it expects.
  set(mimedb ${PREFIX}/run-mime/mime)
  file(MAKE_DIRECTORY ${mimedb}/packages)
  file(COPY ${PREFIX}/${mimexml} DESTINATION ${mimedb}/packages)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_DIRS=${PREFIX}/run-mime XDG_DATA_HOME=${PREFIX}/run-mime
                          ${UPDATEMIME} ${mimedb} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
    message(FATAL_ERROR "update-mime-database refused the definition (${rc}): ${out}")
  endif()
  file(READ ${mimedb}/globs2 globs)
  file(READ ${mimedb}/magic magic HEX)
  if(NOT globs MATCHES "application/x-veltamor-rpg:\\*\\.rpg" OR NOT magic MATCHES "61726368696e796d2e6c6d7000")
    message(FATAL_ERROR "the MIME database lacks the glob or the magic: ${globs}")
  endif()
  file(REMOVE_RECURSE ${PREFIX}/run-mime)
endif()

# The scalable icon: an SVG picture that renders at the 48 pixels of the
# other one.
file(READ ${PREFIX}/${svgicon} text)
if(NOT text MATCHES "<svg[^>]*viewBox=\"0 0 48 48\"")
  message(FATAL_ERROR "the scalable icon is not a 48 x 48 SVG picture")
endif()
find_program(RSVG rsvg-convert)
if(RSVG)
  execute_process(COMMAND ${RSVG} -w 96 -h 96 ${PREFIX}/${svgicon} -o ${PREFIX}/icon.png RESULT_VARIABLE rc
                  ERROR_VARIABLE out)
  file(READ ${PREFIX}/icon.png png LIMIT 24 HEX)
  # PNG signature, then IHDR: width 96, height 96.
  if(NOT rc EQUAL 0 OR NOT png MATCHES "^89504e470d0a1a0a0000000d494844520000006000000060$")
    message(FATAL_ERROR "the scalable icon does not render (${rc}): ${out} ${png}")
  endif()
  file(REMOVE ${PREFIX}/icon.png)
endif()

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
