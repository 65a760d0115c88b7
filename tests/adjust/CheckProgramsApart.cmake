# Fails when one program carries the other's code or texts: OstraCalAdjust links nothing of
# OSTRACAL's subsystems or string table, and OSTRACAL nothing of the tool's.
#   cmake -DADJUST=<ostracaladjust> -DOSTRACAL=<ostracal> -P CheckProgramsApart.cmake
function(check_binary binary forbidden_symbols forbidden_texts)
    execute_process(COMMAND nm -C --defined-only ${binary} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "nm -C --defined-only ${binary} failed")
    endif()
    foreach(name ${forbidden_symbols})
        string(FIND "${symbols}" "${name}" at)
        if(NOT at EQUAL -1)
            string(SUBSTRING "${symbols}" ${at} 120 excerpt)
            message(FATAL_ERROR "${binary} defines ${name}: ${excerpt}")
        endif()
    endforeach()
    file(STRINGS ${binary} texts)
    foreach(text ${forbidden_texts})
        string(FIND "${texts}" "${text}" at)
        if(NOT at EQUAL -1)
            message(FATAL_ERROR "${binary} carries the text \"${text}\"")
        endif()
    endforeach()
endfunction()

check_binary(${ADJUST}
    "ostracal::CTTYDevice;CKalder::;CAcqModule;CAppMain;CAppDlg;GblAppSwError;OstracalStrings;OstracalDialogs;CProgressDlg;CDmm::;CGpib::;CScope::;CIniReader;CStopwatch;CciBrinVISASupport;viOpen;OstraFrameOpen"
    "OSTRACAL Software Internal Error;Cannot connect to the <KALDERNAME> fixture;Cannot open file %s")
check_binary(${OSTRACAL}
    "adjust::CTTYDevice;CKalderComm;CKalderDoc;CRegisterDlg;CThresholdDlg;AdjustStrings;AdjustDialogs"
    "Unable to connect to OSTRACAL, exiting...;OstraCalAdjust.Document;Threshold out of %d-%d mV range")
message(STATUS "ostracaladjust and ostracal carry nothing of each other")
