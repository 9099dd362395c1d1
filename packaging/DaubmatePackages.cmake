# CPack: one Debian package per install component. Dependencies come from dpkg-shlibdeps, plus
# what the programs need without linking it.
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE deb_arch OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET)
if(NOT deb_arch)
    set(deb_arch amd64)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME daubmate)
set(CPACK_PACKAGE_VENDOR "${DAUBMATE_COMPANY}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Each package's description below starts with its own summary line.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL client server)
set(CPACK_DEB_COMPONENT_INSTALL ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DAUBMATE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${DAUBMATE_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${deb_arch})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME daubmate)
set(CPACK_DEBIAN_CLIENT_FILE_NAME daubmate_${PROJECT_VERSION}_${deb_arch}.deb)
# The X11 and offscreen platforms are plugins, not linked; xdg-open opens pages in the
# desktop's browser; a Wayland session without XWayland needs Qt's Wayland platform.
set(CPACK_DEBIAN_CLIENT_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_CLIENT_PACKAGE_RECOMMENDS "xdg-utils, qt6-wayland")
set(CPACK_DEBIAN_CLIENT_PACKAGE_SUGGESTS "gnome-keyring")
set(CPACK_DEBIAN_CLIENT_DESCRIPTION
    "bingo companion with site alerts and a buddy chat
Daubmate keeps players of online bingo sites up to date from the notification
area: a directory of bingo sites with links to play, register and browse, and
a popup above the taskbar when a subscribed site announces a jackpot,
tournament, special event, deposit offer or hot news. Buddies show as on-line
while they are connected, and private conversations open in their own windows.
.
The client talks to a Daubmate web service (package daubmate-server).")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME daubmate-server)
set(CPACK_DEBIAN_SERVER_FILE_NAME daubmate-server_${PROJECT_VERSION}_${deb_arch}.deb)
# adduser makes the service's user; the chat server checks tokens through pam_exec.
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "adduser, libpam-modules")
set(CPACK_DEBIAN_SERVER_PACKAGE_RECOMMENDS "ngircd")
set(CPACK_DEBIAN_SERVER_PACKAGE_SUGGESTS "nginx")
set(CPACK_DEBIAN_SERVER_DESCRIPTION
    "web service for the Daubmate bingo companion
The reference Daubmate web service: log-in and accounts, the directory of bingo
sites, alerts and system messages, buddy search, the alert history, logos, help
and the update area, with one SQLite database. It includes a systemd unit
(disabled until enabled), a PAM service that lets ngircd check each user's chat
token, an ngircd configuration snippet, the operator commands and the signing
tool for update control files.")
configure_file(server/conffiles ${CMAKE_CURRENT_BINARY_DIR}/deb/server/conffiles @ONLY)
foreach(script postinst prerm postrm)
    file(COPY server/${script} DESTINATION ${CMAKE_CURRENT_BINARY_DIR}/deb/server
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_BINARY_DIR}/deb/server/conffiles ${CMAKE_CURRENT_BINARY_DIR}/deb/server/postinst
    ${CMAKE_CURRENT_BINARY_DIR}/deb/server/prerm ${CMAKE_CURRENT_BINARY_DIR}/deb/server/postrm)

include(CPack)
