# Run after the framework has written the description files, to mend what hosts misread in
# them. cmake -DTTL=<dsp.ttl> -P beskrivning.cmake
#
# - The framework numbers a choice's items on a 0..1 scale (0, 0.5, 1 for three items) while
#   the same parameter's minimum, maximum, default and every value the plug-in takes are item
#   numbers; a host that builds a menu from the scale points then sets the wrong item. The
#   points get the item numbers 0, 1, 2, ... in the order written, which is the items' order.
#   Switches are left alone: their 0 and 1 are both.
# - With no maker e-mail the framework writes "foaf:mbox <>", a relative IRI that hosts show as
#   the bundle's path; the mailbox is left out.
cmake_minimum_required(VERSION 3.22)
file(READ "${TTL}" ttl)

set(merke "\tlv2:portProperty lv2:enumeration ;\n\tlv2:scalePoint ")
string(LENGTH "${merke}" merkeLangd)
set(varde "\t\trdf:value ")
string(LENGTH "${varde}" vardeLangd)
set(rest "${ttl}")
set(ny "")
set(val 0)
while(TRUE)
  string(FIND "${rest}" "${merke}" i)
  if(i EQUAL -1)
    break()
  endif()
  math(EXPR i "${i} + ${merkeLangd}")
  string(SUBSTRING "${rest}" 0 ${i} fore)
  string(APPEND ny "${fore}")
  string(SUBSTRING "${rest}" ${i} -1 rest)
  # This parameter's points run to the end of its statement.
  string(FIND "${rest}" "\t] .\n" slut)
  if(slut EQUAL -1)
    message(FATAL_ERROR "a choice's scale points without their end in ${TTL}")
  endif()
  string(SUBSTRING "${rest}" 0 ${slut} punkter)
  string(SUBSTRING "${rest}" ${slut} -1 rest)
  set(nr 0)
  while(TRUE)
    string(FIND "${punkter}" "${varde}" j)
    if(j EQUAL -1)
      break()
    endif()
    math(EXPR j "${j} + ${vardeLangd}")
    string(SUBSTRING "${punkter}" 0 ${j} fore)
    string(SUBSTRING "${punkter}" ${j} -1 punkter)
    string(FIND "${punkter}" " ;" k)
    string(SUBSTRING "${punkter}" ${k} -1 punkter)
    string(APPEND ny "${fore}${nr}")
    math(EXPR nr "${nr} + 1")
  endwhile()
  if(nr LESS 2)
    message(FATAL_ERROR "a choice with fewer than two scale points in ${TTL}")
  endif()
  string(APPEND ny "${punkter}")
  math(EXPR val "${val} + 1")
endwhile()
string(APPEND ny "${rest}")
if(val EQUAL 0)
  message(FATAL_ERROR "no choice parameter with scale points in ${TTL}")
endif()

string(REGEX REPLACE "[\t ]*foaf:mbox <> ;\r?\n" "" ny "${ny}")

if(NOT ny STREQUAL ttl)
  file(WRITE "${TTL}" "${ny}")
endif()
