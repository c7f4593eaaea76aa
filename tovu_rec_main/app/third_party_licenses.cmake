# Writes THIRD-PARTY-LICENSES.html: the Debian copyright files of every
# package whose shared libraries the programs link (as the dynamic linker
# finds them), and of EXTRA_PACKAGES (what is built in without a library:
# header-only code, the embedded dictionary). Every text is HTML-escaped.
#   cmake -DPROGRAMS=<a;b> -DEXTRA_PACKAGES=<p;q> -DOUTPUTS=<file;file> -P third_party_licenses.cmake
cmake_minimum_required(VERSION 3.25)

set(packages "")
foreach(program IN LISTS PROGRAMS)
  execute_process(COMMAND ldd ${program} OUTPUT_VARIABLE linked RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "ldd ${program} failed")
  endif()
  string(REGEX MATCHALL "=> (/[^ ]+) " found "${linked}")
  foreach(entry IN LISTS found)
    string(REGEX REPLACE "^=> (/[^ ]+) $" "\\1" library "${entry}")
    file(REAL_PATH "${library}" real)
    set(owner "")
    # The package database names the files under /usr on a merged /usr.
    foreach(candidate IN ITEMS "${library}" "/usr${library}" "${real}" "/usr${real}")
      execute_process(COMMAND dpkg-query -S "${candidate}" OUTPUT_VARIABLE owner ERROR_QUIET RESULT_VARIABLE missing)
      if(NOT missing)
        break()
      endif()
      set(owner "")
    endforeach()
    if(owner STREQUAL "")
      message(WARNING "no package owns ${library}")
      continue()
    endif()
    string(REGEX REPLACE "[:,].*" "" owner "${owner}")
    string(STRIP "${owner}" owner)
    list(APPEND packages "${owner}")
  endforeach()
endforeach()
list(APPEND packages ${EXTRA_PACKAGES})
list(REMOVE_DUPLICATES packages)
list(SORT packages)

function(html_escape out text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "\"" "&quot;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(index "")
set(body "")
foreach(package IN LISTS packages)
  html_escape(name "${package}")
  string(APPEND index "<li><a href=\"#${name}\">${name}</a></li>\n")
  set(copyright "/usr/share/doc/${package}/copyright")
  if(EXISTS "${copyright}")
    file(READ "${copyright}" text)
    html_escape(text "${text}")
  else()
    set(text "(keine Copyright-Datei unter ${copyright})")
  endif()
  string(APPEND body "<h2 id=\"${name}\">${name}</h2>\n<pre>${text}</pre>\n")
endforeach()

set(html "<!DOCTYPE html>
<html lang=\"de\">
<head><meta charset=\"utf-8\"><title>tovuRecorder – Drittanbieter-Lizenzen</title></head>
<body>
<h1>Drittanbieter-Lizenzen</h1>
<p>Die Programme nutzen die folgenden Bibliotheken und Daten. Zu jedem Paket steht hier seine Copyright-Datei.</p>
<ul>
${index}</ul>
${body}</body>
</html>
")
foreach(output IN LISTS OUTPUTS)
  file(WRITE "${output}.tmp" "${html}")
  file(RENAME "${output}.tmp" "${output}")
endforeach()
