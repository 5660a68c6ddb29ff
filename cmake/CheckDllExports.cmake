# Checks a Windows DLL with objdump (cmake -P): it exports exactly one function, EXPORT at ordinal 1,
# and imports system DLLs only (the run times are linked in statically).
#   cmake -DOBJDUMP=x86_64-w64-mingw32-objdump -DDLL=quorlink.dll -DEXPORT=GetQuorlink -P CheckDllExports.cmake
execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed")
endif()

string(REGEX MATCH "Export Address Table -- Ordinal Base ([0-9]+)" base "${dump}")
set(base ${CMAKE_MATCH_1})
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n(([ \t]+\\[[ 0-9]+\\] [^\n]+\n)*)" names "${dump}")
string(REGEX MATCHALL "\\[ *([0-9]+)\\] ([A-Za-z_0-9@?$]+)" entries "${CMAKE_MATCH_1}")
list(LENGTH entries count)
if(NOT count EQUAL 1 OR NOT entries MATCHES "\\[ *0\\] ${EXPORT}$" OR NOT base EQUAL 1)
  message(FATAL_ERROR "${DLL}: expected exactly ${EXPORT} at ordinal 1, found base '${base}' and '${entries}'")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" lines "${dump}")
set(imports)
foreach(line ${lines})
  string(REPLACE "DLL Name: " "" dll "${line}")
  string(TOLOWER "${dll}" dll)
  list(APPEND imports ${dll})
  if(NOT dll MATCHES "^(kernel32|msvcrt|ws2_32|user32|advapi32|ntdll)\\.dll$" AND NOT dll MATCHES "^api-ms-win-")
    message(FATAL_ERROR "${DLL} imports ${dll}, which is not a system DLL")
  endif()
endforeach()
list(JOIN imports ", " imports)
message(STATUS "${DLL}: ${EXPORT} at ordinal 1; imports ${imports}")
