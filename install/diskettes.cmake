# The installation diskettes: build/pc/A is diskette 1, build/pc/B
# diskette 2, made from the ready drive's C:\NIMBRO.
#
#   A:\INSTALL.EXE, INSTALL0.BAT, NQCOPY.BAT
#   A:\DISK1\           programs, window-system and setup modules, fonts
#   A:\DISK1\DATA\      the window-system profile, whose keys the setup
#                       fills in for the installation
#   A:\DISK1\NTSDOS\    the network kit: BIN\ (protocol manager, TCP/IP
#                       driver, binding program), PROTOCOL.INI, and the
#                       connection sets LAN\ (LAN stub) and DIAL\ (dial-up
#                       stub, link driver)
#   B:\NQCOPY.BAT
#   B:\DISK2\           dictionaries, HTML\, and every other file of
#                       C:\NIMBRO not named for diskette 1 (but the ready
#                       drive's dictionary profile: NQCOPY.BAT writes the
#                       installation's, naming its own directory)
#   B:\DISK2\PR\        the full browser and its dialog modules (NQDLG??P)
#   B:\DISK2\ST\        the reduced browser and its dialog modules (NQDLG??S)
#
# Each diskette's marker DISKn is the directory that holds its share, so
# NQCOPY.BAT copies from the marker the setup has just found. The editions
# lie on the last diskette, the one the setup asks for when the edition of
# an installation is changed. The PC has no diskette capacity, so the
# split follows the kinds of files, not their sizes.
#
# Run as a script (cmake -DC=... -DA=... -DB=... -DDATA=... -DINSTALL_EXE=...
# -P diskettes.cmake) it writes the two trees; included, it makes the build
# target that runs it.

if(CMAKE_SCRIPT_MODE_FILE)
  set(N ${C}/NIMBRO)
  # Fresh trees: nothing of an earlier layout stays behind.
  file(REMOVE_RECURSE ${A} ${B})
  file(MAKE_DIRECTORY ${A}/DISK1/DATA ${A}/DISK1/NTSDOS/BIN ${A}/DISK1/NTSDOS/LAN ${A}/DISK1/NTSDOS/DIAL
       ${B}/DISK2/HTML ${B}/DISK2/PR ${B}/DISK2/ST)
  file(COPY ${INSTALL_EXE} ${DATA}/INSTALL0.BAT ${DATA}/NQCOPY.BAT DESTINATION ${A})
  file(COPY ${DATA}/NQCOPY.BAT DESTINATION ${A}/DISK1)
  file(COPY ${DATA}/NQCOPY.BAT DESTINATION ${B})
  file(COPY ${DATA}/NTSDOS/PROTOCOL.INI DESTINATION ${A}/DISK1/NTSDOS)
  file(COPY ${DATA}/NTSDOS/BIN/PROTMAN.DOS ${DATA}/NTSDOS/BIN/DARAR.URI ${C}/NETBIND.COM
       DESTINATION ${A}/DISK1/NTSDOS/BIN)
  file(COPY ${DATA}/NTSDOS/BIN/ZODAVA.EXE DESTINATION ${A}/DISK1/NTSDOS/DIAL)
  file(GLOB files LIST_DIRECTORIES false RELATIVE ${N} ${N}/*)
  foreach(f ${files})
    string(TOUPPER ${f} u)
    if(u STREQUAL "NETSTUB.EXE")
      set(to ${A}/DISK1/NTSDOS/LAN)
    elseif(u STREQUAL "LUMSTUB.EXE")
      set(to ${A}/DISK1/NTSDOS/DIAL)
    elseif(u STREQUAL "NIMBROPR.EXE" OR u MATCHES "^NQDLG..P\\.RES$")
      set(to ${B}/DISK2/PR)
    elseif(u STREQUAL "NIMBROST.EXE" OR u MATCHES "^NQDLG..S\\.RES$")
      set(to ${B}/DISK2/ST)
    elseif(u MATCHES "\\.(EXE|RES|FON|OFM)$")
      set(to ${A}/DISK1)
    elseif(u STREQUAL "MICROVU.INI")
      set(to ${A}/DISK1/DATA)
    elseif(u STREQUAL "MVUDCT.PRO")
      continue()
    else()
      set(to ${B}/DISK2)
    endif()
    file(COPY ${N}/${f} DESTINATION ${to})
  endforeach()
  file(GLOB html LIST_DIRECTORIES false ${N}/HTML/*)
  if(html)
    file(COPY ${html} DESTINATION ${B}/DISK2/HTML)
  endif()
  return()
endif()

set(DISKETTE_DATA ${CMAKE_SOURCE_DIR}/data/install)
file(GLOB_RECURSE diskette_sources CONFIGURE_DEPENDS ${DISKETTE_DATA}/*)
set(installer_file ${CMAKE_CURRENT_BINARY_DIR}/INSTALL.EXE)
add_custom_command(OUTPUT ${installer_file}
  COMMAND pc-mkprog $<TARGET_FILE:nimbro_install> ${installer_file} 0
  DEPENDS nimbro_install pc-mkprog VERBATIM)
# Always run: the suite's files in C:\NIMBRO come from many targets.
add_custom_target(nimbro_diskettes ALL
  COMMAND ${CMAKE_COMMAND} -DC=${NIMBRO_PC_DIR}/C -DA=${NIMBRO_PC_DIR}/A -DB=${NIMBRO_PC_DIR}/B
          -DDATA=${DISKETTE_DATA} -DINSTALL_EXE=${installer_file}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/diskettes.cmake
  DEPENDS ${installer_file} ${diskette_sources} ${CMAKE_CURRENT_SOURCE_DIR}/diskettes.cmake
  COMMENT "Installation diskettes build/pc/A and build/pc/B" VERBATIM)
foreach(t nqconfig glyphaid qkva oxmon oxmoff netstub lumstub nimbropr nimbrost pc-prog-netbind
          mvu_resources brshell_resources setup_resources nimbro_fonts ime_dictionaries
          browser_pages)
  if(TARGET ${t})
    add_dependencies(nimbro_diskettes ${t})
  endif()
endforeach()
