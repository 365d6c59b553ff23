# Assembles one component's installer, "<product>安装.app", and its image "<product>.squashfs":
#   Contents/MacOS/TolvaneInstaller, Contents/Helpers/TolvaneMaintenance,
#   Contents/Resources/Payload/{Package.plist, Maintenance/{base,sentence}.app, and the payload:
#   Tolvane.app for "base", Models/ and Licenses/ for "sentence"}.
# Every ELF file is stripped, its debug information kept beside the packages in
# "debug-<kind>/" and linked by name. Every bundle gets its digest manifest, the nested ones
# first. Run with cmake -P.

if(KIND STREQUAL "base")
  set(product "栖桐输入法")
else()
  set(product "栖桐整句扩展")
endif()
set(stage "${OUTPUT}/.stage-${KIND}")
set(app "${stage}/${product}安装.app")
set(payload "${app}/Contents/Resources/Payload")
file(REMOVE_RECURSE "${stage}")
file(MAKE_DIRECTORY "${payload}")

function(write_info bundle identifier extra)
  file(WRITE "${bundle}/Contents/Info.plist"
"<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">
<plist version=\"1.0\">
<dict>
  <key>CFBundleIdentifier</key><string>${identifier}</string>
  <key>CFBundleExecutable</key><string>TolvaneInstaller</string>
  <key>CFBundleShortVersionString</key><string>${VERSION}</string>
${extra}</dict>
</plist>
")
endfunction()

# The wizard and the tool it runs, as every installer and maintenance entry carries them.
function(add_programs bundle)
  file(MAKE_DIRECTORY "${bundle}/Contents/MacOS" "${bundle}/Contents/Helpers")
  file(COPY "${INSTALLER}" DESTINATION "${bundle}/Contents/MacOS")
  file(COPY "${TOOL}" DESTINATION "${bundle}/Contents/Helpers")
endfunction()

set(manifests)
foreach(entry base sentence)
  set(bundle "${payload}/Maintenance/${entry}.app")
  add_programs("${bundle}")
  write_info("${bundle}" "org.tolvane.maintenance.${entry}"
             "  <key>TLComponent</key><string>${entry}</string>\n")
  list(APPEND manifests "${bundle}")
endforeach()

set(description "  <key>component</key><string>${KIND}</string>
  <key>version</key><string>${VERSION}</string>
  <key>format</key><integer>1</integer>
")
if(KIND STREQUAL "base")
  if(NOT EXISTS "${PROGRAM}/Contents/MacOS/Tolvane")
    message(FATAL_ERROR "The input-method program is not built: ${PROGRAM}")
  endif()
  file(COPY "${PROGRAM}" DESTINATION "${payload}")
  file(REMOVE "${payload}/Tolvane.app/Contents/bundle-manifest.json")
  list(PREPEND manifests "${payload}/Tolvane.app")
else()
  foreach(source IN ITEMS "${FIVEGRAM}" "${MODEL}" "${MODEL_LICENSE}")
    if(NOT EXISTS "${source}")
      message(FATAL_ERROR "Missing for the sentence package: ${source}")
    endif()
  endforeach()
  file(MAKE_DIRECTORY "${payload}/Models" "${payload}/Licenses")
  file(COPY_FILE "${FIVEGRAM}" "${payload}/Models/sentence-fivegram-mobile.bin")
  file(COPY_FILE "${MODEL}" "${payload}/Models/sentence-qwen-q8.gguf")
  file(COPY_FILE "${MODEL_LICENSE}" "${payload}/Licenses/Qwen3-LICENSE.txt")
  execute_process(COMMAND git clone --quiet --bare "${LLAMA_BUNDLE}" "${stage}/llama.git"
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND git --git-dir=${stage}/llama.git show HEAD:LICENSE
                  OUTPUT_FILE "${payload}/Licenses/llama.cpp-LICENSE.txt"
                  COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${stage}/llama.git")
  string(APPEND description "  <key>model_format</key><integer>1</integer>\n  <key>files</key>\n  <dict>\n")
  foreach(name sentence-fivegram-mobile.bin sentence-qwen-q8.gguf)
    file(SHA256 "${payload}/Models/${name}" digest)
    string(APPEND description "    <key>${name}</key><string>${digest}</string>\n")
  endforeach()
  string(APPEND description "  </dict>\n")
endif()
file(WRITE "${payload}/Package.plist"
"<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">
<plist version=\"1.0\">
<dict>
${description}</dict>
</plist>
")

# Moves each ELF file's debug information under `debug` (same relative path, ".debug" added).
function(strip_elf_files root debug)
  file(REMOVE_RECURSE "${debug}")
  file(GLOB_RECURSE files LIST_DIRECTORIES false "${root}/*")
  foreach(path IN LISTS files)
    if(IS_SYMLINK "${path}")
      continue()
    endif()
    file(READ "${path}" magic LIMIT 4 HEX)
    if(NOT magic STREQUAL "7f454c46")
      continue()
    endif()
    file(RELATIVE_PATH relative "${root}" "${path}")
    set(symbols "${debug}/${relative}.debug")
    get_filename_component(folder "${symbols}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    execute_process(COMMAND "${OBJCOPY}" --only-keep-debug --compress-debug-sections=zlib
                            "${path}" "${symbols}"
                    COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND "${STRIP}" --strip-unneeded "${path}" COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND "${OBJCOPY}" "--add-gnu-debuglink=${symbols}" "${path}"
                    COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endfunction()

add_programs("${app}")
write_info("${app}" "org.tolvane.installer.${KIND}" "")
if(NOT STRIP OR NOT OBJCOPY)
  message(FATAL_ERROR "strip and objcopy (binutils) are needed for the packages")
endif()
strip_elf_files("${app}" "${OUTPUT}/debug-${KIND}")
list(APPEND manifests "${app}")
execute_process(COMMAND "${MANIFEST}" ${manifests} COMMAND_ERROR_IS_FATAL ANY)

# Published only when complete: the installer, then its image.
file(REMOVE_RECURSE "${OUTPUT}/${product}安装.app")
file(RENAME "${app}" "${OUTPUT}/${product}安装.app")
file(REMOVE "${OUTPUT}/${product}.squashfs")
if(NOT MKSQUASHFS)
  message(FATAL_ERROR "mksquashfs (squashfs-tools) is needed for the images")
endif()
execute_process(
  COMMAND "${MKSQUASHFS}" "${OUTPUT}/${product}安装.app" "${OUTPUT}/${product}.squashfs"
          -keep-as-directory -all-root -no-progress -quiet
  COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE "${stage}")
message(STATUS "Made ${OUTPUT}/${product}安装.app and ${OUTPUT}/${product}.squashfs")
