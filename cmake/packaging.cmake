# Installation and the Debian package (`make package`): both programs, the desktop entry and
# the icon (the offline engine's models are installed by src/recognition/offline).
include(GNUInstallDirs)

install(TARGETS idcard-renamer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET idcard-renamer-gui)
  install(TARGETS idcard-renamer-gui RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES data/idcard-renamer.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES data/icons/idcard-renamer.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES data/icons/idcard-renamer.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME idcard-renamer)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "idcard-renamer")
set(CPACK_PACKAGE_CONTACT "idcard-renamer maintainers <idcard-renamer@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Renames portrait photos after the identity cards beside them")
set(CPACK_PACKAGE_DESCRIPTION
    "Reads the number and name of Chinese resident identity cards from photos, in per-person\n\
folders, and names each person's portrait after them. A window (idcard-renamer-gui) and a\n\
command line (idcard-renamer).")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link come from dpkg-shlibdeps; the parts Qt loads at run time
# (the X11 platform plugin, its Chinese texts, a font with Chinese characters) are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-noto-cjk")
# Where "记住密钥" keeps the keys.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-keyring")
include(CPack)
