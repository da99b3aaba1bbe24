# Installing on Linux like any other game: the programs in bin/, a menu entry, hicolor
# icons drawn at build time by tools/emblem.cpp, AppStream metadata, and for the server
# programs systemd units with their options under /etc/kestrune/. CPack turns the same
# rules into the Debian package (tools/dev.sh package).
#
# The server programs join by name: whatever defines kestrune-host or kestrune-relay,
# and wherever, their install rules, units and options files follow from the targets'
# existence at the end of the configuration.
if(NOT (UNIX AND NOT APPLE))
  return()
endif()

include(GNUInstallDirs)

set(KES_VERSION "0.1.0" CACHE STRING "Version of the game as packaged")
set(KES_RELEASE_DATE "2026-12-13" CACHE STRING "Date of that version (YYYY-MM-DD)")
set(KES_APP_ID "org.kestrune.Kestrune" CACHE STRING "AppStream component id")
set(KES_PACKAGE_MAINTAINER "Kestrune developers <packages@kestrune.invalid>" CACHE STRING
    "Maintainer field of the Debian package")

set(KES_PACKAGING ${CMAKE_SOURCE_DIR}/packaging/linux)
set(KES_ICON_SIZES 16 22 24 32 48 64 128 256 512)
set(KES_ICON_DIR ${CMAKE_BINARY_DIR}/icons/hicolor)

# The icons, drawn by the game's own emblem tool.
set(KES_ICON_FILES)
foreach(size ${KES_ICON_SIZES})
  list(APPEND KES_ICON_FILES ${KES_ICON_DIR}/${size}x${size}/apps/kestrune.png)
endforeach()
add_custom_command(
  OUTPUT ${KES_ICON_FILES}
  COMMAND emblem ${KES_ICON_DIR} kestrune ${KES_ICON_SIZES}
  DEPENDS emblem
  COMMENT "Drawing the hicolor icons"
  VERBATIM)
add_custom_target(kes_icons ALL DEPENDS ${KES_ICON_FILES})

configure_file(${KES_PACKAGING}/kestrune.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/packaging/${KES_APP_ID}.metainfo.xml @ONLY)

install(TARGETS kestrune RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The window's class is the executable's name, so the entry keeps that name too and the
# desktop matches the running window to it.
install(FILES ${KES_PACKAGING}/kestrune.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${KES_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size ${KES_ICON_SIZES})
  install(FILES ${KES_ICON_DIR}/${size}x${size}/apps/kestrune.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Configuration lives in /etc for a /usr prefix and in <prefix>/etc otherwise.
set(KES_CONFIG_DIR ${CMAKE_INSTALL_FULL_SYSCONFDIR}/kestrune)
set(KES_BIN_DIR ${CMAKE_INSTALL_FULL_BINDIR})
# systemd reads units from <prefix>/lib/systemd/system for /usr and /usr/local alike.
set(KES_UNIT_DIR lib/systemd/system)

function(kes_install_finish)
  set(extra)
  set(conffiles)
  set(servers)
  foreach(prog kestrune-host kestrune-relay)
    if(NOT TARGET ${prog})
      continue()
    endif()
    install(TARGETS ${prog} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    configure_file(${KES_PACKAGING}/${prog}.service.in ${CMAKE_BINARY_DIR}/packaging/${prog}.service @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/packaging/${prog}.service DESTINATION ${KES_UNIT_DIR})
    install(FILES ${KES_PACKAGING}/${prog}.conf DESTINATION ${KES_CONFIG_DIR})
    string(APPEND conffiles "${KES_CONFIG_DIR}/${prog}.conf\n")
    string(APPEND servers "${prog}\n")
  endforeach()
  # The install test reads which server programs this tree has.
  file(WRITE ${CMAKE_BINARY_DIR}/packaging/servers.txt "${servers}")
  if(conffiles)
    # The options files are the host's own once installed: dpkg keeps the host's edits.
    file(WRITE ${CMAKE_BINARY_DIR}/packaging/deb/conffiles "${conffiles}")
    foreach(script postinst prerm postrm)
      file(COPY ${KES_PACKAGING}/deb/${script} DESTINATION ${CMAKE_BINARY_DIR}/packaging/deb
           FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                            WORLD_READ WORLD_EXECUTE)
      list(APPEND extra ${CMAKE_BINARY_DIR}/packaging/deb/${script})
    endforeach()
    list(APPEND extra ${CMAKE_BINARY_DIR}/packaging/deb/conffiles)
  endif()

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME kestrune)
  set(CPACK_PACKAGE_VERSION ${KES_VERSION})
  set(CPACK_PACKAGE_VENDOR "Kestrune")
  set(CPACK_PACKAGE_CONTACT "${KES_PACKAGE_MAINTAINER}")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "first-person shooter against bots and friends")
  set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # CPack puts the summary above this as the synopsis line.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "Kestrune is a first-person shooter with a Turkish interface: team deathmatch,\n"
      "free-for-all, a gun-game ladder and battle royale on nine maps, against bots\n"
      "or with friends over the local network and the internet.")
  string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
  # The libraries the programs link come from dpkg-shlibdeps; what they load at run time
  # is named here: OpenGL through GLX or EGL (the vendor-neutral libraries, which bring
  # Mesa unless another driver is installed) and the menus' fallback font.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libegl1, fonts-dejavu-core")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${extra}")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  include(CPack)
endfunction()

# At the end of the top-level configuration, when every program is defined.
cmake_language(DEFER CALL kes_install_finish)

if(KES_TESTS)
  # The install tree, its validators, the icons and the package in a fresh Debian: one
  # test program outside the per-module glob, with a time limit of its own (the first
  # package run builds a small Debian system).
  add_executable(install_test ${CMAKE_SOURCE_DIR}/tests/package/install_test.cpp)
  string(JOIN " " sizes ${KES_ICON_SIZES})
  target_link_libraries(install_test PRIVATE GTest::gtest GTest::gtest_main PkgConfig::STB)
  target_compile_definitions(install_test PRIVATE
    KES_BUILD_DIR="${CMAKE_BINARY_DIR}"
    KES_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    KES_APP_ID="${KES_APP_ID}"
    KES_ICON_SIZES="${sizes}"
    KES_INSTALL_PREFIX="${CMAKE_INSTALL_PREFIX}"
    KES_CONFIG_DIR="${KES_CONFIG_DIR}")
  add_dependencies(install_test kestrune kes_icons)
  # A high cost makes ctest start these first, so the long package run overlaps the rest.
  gtest_discover_tests(install_test DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 1800 COST 1000)
endif()
