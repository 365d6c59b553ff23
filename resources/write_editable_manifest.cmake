# Writes the editable-resources manifest: for every file below each bundle folder named in
# FOLDERS ("bundle folder=data-root folder"), the entry
#   "<data-root folder>/<path>": {"source": "<bundle folder>/<path>", "sha256": "<digest>"}
# with keys sorted, so the manifest is the same for the same files.
# Usage: cmake -DRESOURCES=dir -DFOLDERS=list -DOUTPUT=file -P write_editable_manifest.cmake
set(entries)
foreach(pair IN LISTS FOLDERS)
  string(REPLACE "=" ";" parts "${pair}")
  list(GET parts 0 source_folder)
  list(GET parts 1 target_folder)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${RESOURCES}/${source_folder}"
       "${RESOURCES}/${source_folder}/*")
  foreach(file IN LISTS files)
    file(SHA256 "${RESOURCES}/${source_folder}/${file}" digest)
    list(APPEND entries "${target_folder}/${file}\t${source_folder}/${file}\t${digest}")
  endforeach()
endforeach()
list(SORT entries)

set(json "{")
set(separator "\n")
foreach(entry IN LISTS entries)
  string(REPLACE "\t" ";" fields "${entry}")
  list(GET fields 0 target)
  list(GET fields 1 source)
  list(GET fields 2 digest)
  foreach(name target source)
    string(REPLACE "\\" "\\\\" ${name} "${${name}}")
    string(REPLACE "\"" "\\\"" ${name} "${${name}}")
  endforeach()
  string(APPEND json "${separator}  \"${target}\": {\"source\": \"${source}\", \"sha256\": \"${digest}\"}")
  set(separator ",\n")
endforeach()
string(APPEND json "\n}\n")
file(WRITE "${OUTPUT}.tmp" "${json}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
