# Desktop integration and the Debian packages (cpack -G DEB, through
# scripts/package): velmora (the application), velmora-cli (the member on
# the command line, without the windows' libraries), velmorad (the
# service) and velmora-device-sim (the device emulator, for testers).
# Dependencies come from dpkg-shlibdeps; the install rules of the programs
# themselves live beside them and name their component.

set(pkg_res ${PROJECT_SOURCE_DIR}/resources)
set(pkg_out ${PROJECT_BINARY_DIR}/packaging)
set(app_id com.velmora.Velmora)
file(MAKE_DIRECTORY ${pkg_out})

# Man pages and the per-package documents, compressed as Debian keeps them.
set(pkg_generated)
function(velmora_gzip in out)
  add_custom_command(OUTPUT ${out} DEPENDS ${in}
                     COMMAND sh -c "gzip -9n -c '${in}' > '${out}'" VERBATIM)
  set(pkg_generated ${pkg_generated} ${out} PARENT_SCOPE)
endfunction()

set(man_pages velmora.1 velmorad.8 velmora-device-sim.1)
foreach(page ${man_pages})
  velmora_gzip(${pkg_res}/man/${page} ${pkg_out}/${page}.gz)
endforeach()
# velmora-cli's page and completion come from its own table of commands,
# the one its --help prints.
add_custom_command(OUTPUT ${pkg_out}/velmora-cli.1 ${pkg_out}/velmora-cli.bash-completion
                   DEPENDS velmora-cli
                   COMMAND sh -c "'$<TARGET_FILE:velmora-cli>' --man > '${pkg_out}/velmora-cli.1'"
                   COMMAND sh -c "'$<TARGET_FILE:velmora-cli>' --completion > '${pkg_out}/velmora-cli.bash-completion'"
                   VERBATIM)
velmora_gzip(${pkg_out}/velmora-cli.1 ${pkg_out}/velmora-cli.1.gz)
list(APPEND pkg_generated ${pkg_out}/velmora-cli.bash-completion)
# The Debian revision of the packages; each has a changelog of its own.
set(VELMORA_DEBIAN_REVISION 1)
set(VELMORA_PACKAGE_VERSION ${PROJECT_VERSION}-${VELMORA_DEBIAN_REVISION})
foreach(package velmora velmora-cli velmorad velmora-device-sim)
  set(PACKAGE ${package})
  set(VERSION ${VELMORA_PACKAGE_VERSION})
  configure_file(${pkg_res}/debian/changelog.in ${pkg_out}/changelog/${package}/changelog.Debian @ONLY)
  velmora_gzip(${pkg_out}/changelog/${package}/changelog.Debian ${pkg_out}/changelog/${package}/changelog.Debian.gz)
endforeach()

# The icon: drawn as SVG, rendered to the fixed sizes of the hicolor theme.
set(icon_sizes 16 24 32 48 64 128 256)
find_program(RSVG_CONVERT rsvg-convert)
set(icon_pngs)
if(RSVG_CONVERT)
  foreach(size ${icon_sizes})
    set(png ${pkg_out}/icons/${size}x${size}/${app_id}.png)
    add_custom_command(OUTPUT ${png} DEPENDS ${pkg_res}/desktop/${app_id}.svg
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${pkg_out}/icons/${size}x${size}
                       COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${pkg_res}/desktop/${app_id}.svg
                       VERBATIM)
    list(APPEND icon_pngs ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT velmora)
  endforeach()
else()
  message(STATUS "rsvg-convert not found: the icon is installed as SVG only (scripts/setup --packaging adds it)")
endif()
add_custom_target(velmora_packaging_files ALL DEPENDS ${pkg_generated} ${icon_pngs})

# velmora
install(FILES ${pkg_res}/desktop/${app_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT velmora)
install(FILES ${pkg_res}/desktop/${app_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT velmora)
install(FILES ${pkg_res}/desktop/${app_id}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        COMPONENT velmora)
install(FILES ${pkg_out}/velmora.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT velmora)
# velmora-cli
install(FILES ${pkg_out}/velmora-cli.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME velmora-cli COMPONENT cli)
install(FILES ${pkg_out}/velmora-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cli)
# velmorad (its program, unit, policy, group and configuration: daemon/)
install(FILES ${pkg_out}/velmorad.8.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man8 COMPONENT velmorad)
# velmora-device-sim
install(FILES ${pkg_out}/velmora-device-sim.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT devicesim)

foreach(pair velmora:velmora cli:velmora-cli velmorad:velmorad devicesim:velmora-device-sim)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 component)
  list(GET pair 1 package)
  install(FILES ${pkg_res}/debian/copyright ${pkg_out}/changelog/${package}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

# The checks that need no package: the desktop entry, the metadata, the man
# pages and the completion are valid (skipped when the validators are missing).
if(VELMORA_TESTS)
  add_test(NAME packaging.DesktopFilesValidate
           COMMAND sh ${PROJECT_SOURCE_DIR}/tests/packaging/validate-desktop-files ${pkg_res} ${pkg_out})
  set_tests_properties(packaging.DesktopFilesValidate PROPERTIES SKIP_RETURN_CODE 77 LABELS packaging)
endif()

# Maintainer scripts under the names dpkg expects, naming the group.
foreach(script postinst prerm postrm)
  configure_file(${pkg_res}/debian/velmorad.${script}.in ${pkg_out}/velmorad/${script} @ONLY)
endforeach()
configure_file(${pkg_res}/debian/velmorad.conffiles ${pkg_out}/velmorad/conffiles COPYONLY)
if(VELMORA_TESTS)
  # Installed, removed, installed again and purged on a scratch root.
  add_test(NAME packaging.MaintainerScriptsOnAScratchRoot
           COMMAND sh ${PROJECT_SOURCE_DIR}/tests/packaging/maintainer-scripts ${pkg_out}/velmorad
                   ${PROJECT_BINARY_DIR}/daemon/velmorad.service ${PROJECT_BINARY_DIR}/daemon/velmora-sysusers.conf
                   ${VELMORA_GROUP})
  set_tests_properties(packaging.MaintainerScriptsOnAScratchRoot PROPERTIES SKIP_RETURN_CODE 77 LABELS packaging)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "Velmora for Linux developers")
set(CPACK_PACKAGE_CONTACT "Velmora for Linux developers <linux@velmora.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VELMORA_DEBIAN_REVISION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL velmora cli velmorad devicesim)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://velmora.example/linux)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_VELMORA_PACKAGE_NAME velmora)
set(CPACK_DEBIAN_VELMORA_PACKAGE_SECTION net)
set(CPACK_DEBIAN_VELMORA_PACKAGE_DEPENDS "velmora-cli (= ${VELMORA_PACKAGE_VERSION})")
# The windows speak Japanese as their source language; NetworkManager runs
# the Wi-Fi of the client software.
set(CPACK_DEBIAN_VELMORA_PACKAGE_RECOMMENDS "velmorad, fonts-noto-cjk | fonts-japanese-gothic, network-manager")
set(CPACK_COMPONENT_VELMORA_DESCRIPTION "share the disk of a Velmora device over its Wi-Fi
The Velmora device is a USB wireless-LAN unit with its own disk that runs a
small Wi-Fi network. Computers on it are members: each shares top-level
folders of the disk (boxes) and browses and changes the published boxes of
the others, chats, and sends files to several members at once.
.
This package holds the application.")

set(CPACK_DEBIAN_CLI_PACKAGE_NAME velmora-cli)
set(CPACK_DEBIAN_CLI_PACKAGE_SECTION net)
set(CPACK_DEBIAN_CLI_PACKAGE_SUGGESTS velmorad)
set(CPACK_COMPONENT_CLI_DESCRIPTION "member of the Velmora sharing network on the command line
The Velmora device is a USB wireless-LAN unit with its own disk that runs a
small Wi-Fi network. velmora-cli is a member of that network on the command
line: it lists, copies and changes the published boxes of other members,
chats, and serves a drive folder as a member of its own (serve), without
the libraries of the windows.")

set(CPACK_DEBIAN_VELMORAD_PACKAGE_NAME velmorad)
set(CPACK_DEBIAN_VELMORAD_PACKAGE_SECTION net)
# Its unit requires dbus.service.
set(CPACK_DEBIAN_VELMORAD_PACKAGE_DEPENDS "dbus")
set(CPACK_DEBIAN_VELMORAD_PACKAGE_RECOMMENDS "udisks2, dosfstools")
set(CPACK_DEBIAN_VELMORAD_PACKAGE_CONTROL_EXTRA
    ${pkg_out}/velmorad/postinst ${pkg_out}/velmorad/prerm ${pkg_out}/velmorad/postrm ${pkg_out}/velmorad/conffiles)
set(CPACK_COMPONENT_VELMORAD_DESCRIPTION "data-sharing service of the Velmora software
velmorad lists the attached Velmora devices, sets the host routes to the
device network, and formats and ejects the device's disk for the Velmora
application over the system bus. Root and the members of the group
${VELMORA_GROUP} may call it.")

set(CPACK_DEBIAN_DEVICESIM_PACKAGE_NAME velmora-device-sim)
set(CPACK_DEBIAN_DEVICESIM_PACKAGE_SECTION devel)
set(CPACK_COMPONENT_DEVICESIM_DESCRIPTION "emulator of the Velmora device's HTTP programs, for testers
velmora-device-sim answers the Velmora device's CGI programs over HTTP with
XML replies and keeps a state of its own, so that the Velmora software can be
tried and tested without a device. One process can play several devices.")

include(CPack)
