# Writes the desktop entry at install time, with Exec naming the installed program. A path
# with blanks or other reserved characters is quoted, and escaped inside the quotes, as
# desktop entries require; "%" is doubled, as field codes would take it.
set(path "${CMAKE_INSTALL_PREFIX}/${TW_BINDIR}/tarnwick")
foreach(c "\\" "\"" "`" "$")
  string(REPLACE "${c}" "\\${c}" path "${path}")
endforeach()
# The entry's own string escape comes on top: each backslash written twice.
string(REPLACE "\\" "\\\\" path "${path}")
string(REPLACE "%" "%%" path "${path}")
set(TW_EXEC "\"${path}\"")
set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${TW_DATADIR}/applications/${TW_APP_ID}.desktop")
message(STATUS "Installing: ${entry}")
configure_file(${TW_ENTRY_TEMPLATE} "${entry}" @ONLY)
