# Writes BuildInfo.plist: the commit the build was made from and when that build was made. Run at
# every build; the file is rewritten only when the commit changes, so an unchanged tree keeps its
# build time and nothing downstream is made again.
# Inputs: SOURCE_DIR, OUTPUT.
execute_process(
  COMMAND git -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
  OUTPUT_VARIABLE commit
  OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_QUIET
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR commit STREQUAL "")
  set(commit "")
else()
  execute_process(
    COMMAND git -C "${SOURCE_DIR}" status --porcelain --untracked-files=no
    OUTPUT_VARIABLE changes
    ERROR_QUIET)
  if(NOT changes STREQUAL "")
    string(APPEND commit "+")
  endif()
endif()

if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
  string(FIND "${previous}" "<string>${commit}</string>" found)
  if(commit STREQUAL "" OR NOT found EQUAL -1)
    return()
  endif()
endif()
# SOURCE_DATE_EPOCH, when set, makes the time reproducible.
string(TIMESTAMP time "%Y-%m-%d %H:%M UTC" UTC)

set(entries "")
if(NOT commit STREQUAL "")
  string(APPEND entries "\t<key>commit</key>\n\t<string>${commit}</string>\n")
endif()
string(APPEND entries "\t<key>time</key>\n\t<string>${time}</string>\n")
file(WRITE "${OUTPUT}"
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
     "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
     "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
     "<plist version=\"1.0\">\n<dict>\n${entries}</dict>\n</plist>\n")
