# Writes the engine's default configuration: the base configuration's default.yaml with its
# schema list replaced by the schemas the bundle ships, so that the engine's workspace update
# does not fail on schemas that are not there.
file(READ "${INPUT}" text)
set(list "schema_list:\n")
foreach(schema IN LISTS SCHEMAS)
  string(APPEND list "  - schema: ${schema}\n")
endforeach()
string(REGEX REPLACE "schema_list:\n(  - schema: [a-z_0-9]+\n)+" "${list}" replaced "${text}")
if(replaced STREQUAL text)
  message(FATAL_ERROR "No schema list in ${INPUT}")
endif()
file(WRITE "${OUTPUT}" "${replaced}")
