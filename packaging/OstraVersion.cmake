# OSTRA_VERSION: the program's version, as the About box shows it (resources/dialogs).
file(STRINGS ${PROJECT_SOURCE_DIR}/resources/dialogs/AppDialogTemplates.h version_line
     REGEX "kOstracalVersion = \"[0-9.]+\"")
string(REGEX REPLACE ".*\"([0-9.]+)\".*" "\\1" OSTRA_VERSION "${version_line}")
if(NOT OSTRA_VERSION)
    message(FATAL_ERROR "No kOstracalVersion in resources/dialogs/AppDialogTemplates.h")
endif()
