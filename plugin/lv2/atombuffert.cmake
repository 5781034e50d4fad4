# Run after the framework has written the description files: the output atom port must hold
# what one block can send. cmake -DTTL=<dsp.ttl> -DBYTES=<size> -P atombuffert.cmake
file(READ "${TTL}" ttl)
string(REGEX REPLACE "(lv2:OutputPort , atom:AtomPort ;[\r\n\t ]*rsz:minimumSize )[0-9]+" "\\1${BYTES}" ny "${ttl}")
if(ny STREQUAL ttl AND NOT ttl MATCHES "rsz:minimumSize ${BYTES}")
  message(FATAL_ERROR "no output atom port with a minimum size in ${TTL}")
endif()
if(NOT ny STREQUAL ttl)
  file(WRITE "${TTL}" "${ny}")
endif()
