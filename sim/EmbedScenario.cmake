# Writes OUTPUT: a C++ source holding the concatenation of FRAGMENTS as the default scenario.
string(REPLACE "|" ";" FRAGMENTS "${FRAGMENTS}")
set(text "")
foreach(fragment ${FRAGMENTS})
    file(READ ${fragment} content)
    string(APPEND text "${content}\n")
endforeach()
file(WRITE ${OUTPUT}.tmp
    "// Generated from sim/*/default.scenario; do not edit.\n"
    "namespace sim {\n"
    "extern const char* const kDefaultScenarioText;\n"
    "const char* const kDefaultScenarioText = R\"scenario(${text})scenario\";\n"
    "}\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
