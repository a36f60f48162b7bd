# Installs the application-menu entry. Run at install time, when the prefix is known
# (`cmake --install --prefix` may differ from the configured one), so that its Exec names the
# installed program wherever that is, also in a folder whose name needs quoting.
#
# In: QUENZO_DESKTOP_TEMPLATE (the entry with @QUENZO_EXEC@), QUENZO_DESKTOP_STAGE (where in
# the build tree to write it first), QUENZO_BINDIR and QUENZO_DATADIR (relative to the
# prefix, or absolute), and the install's own CMAKE_INSTALL_PREFIX.

function(quenzo_install_path result folder)
  if(IS_ABSOLUTE "${folder}")
    set(${result} "${folder}" PARENT_SCOPE)
  else()
    set(${result} "${CMAKE_INSTALL_PREFIX}/${folder}" PARENT_SCOPE)
  endif()
endfunction()

quenzo_install_path(bindir "${QUENZO_BINDIR}")
# A prefix given as "<folder>/../other" names the folder the files went to in words that
# break when <folder> is renamed: the entry names that folder itself. The program is in
# place by now, so the path is resolved as the system resolves it.
if("/${bindir}/" MATCHES "/\\.\\.?/")
  file(REAL_PATH "${bindir}" bindir)
endif()
quenzo_install_path(datadir "${QUENZO_DATADIR}")

# One quoted argument: inside the quotes '"', '`', '$' and '\' take a backslash, and '%' is
# doubled because field codes are expanded after unquoting. Readers undo a desktop file's
# string escapes first, so those go on top.
set(exec "${bindir}/quenzo")
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "\"" "\\\"" exec "${exec}")
string(REPLACE "`" "\\`" exec "${exec}")
string(REPLACE "$" "\\$" exec "${exec}")
string(REPLACE "%" "%%" exec "${exec}")
set(exec "\"${exec}\"")
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "\n" "\\n" exec "${exec}")
string(REPLACE "\r" "\\r" exec "${exec}")
string(REPLACE "\t" "\\t" exec "${exec}")

set(QUENZO_EXEC "${exec}")
# A folder of this install's own, as installs into other prefixes may run at the same time.
string(RANDOM LENGTH 12 suffix)
set(stage "${QUENZO_DESKTOP_STAGE}-${suffix}")
configure_file("${QUENZO_DESKTOP_TEMPLATE}" "${stage}/app.quenzo.Quenzo.desktop" @ONLY)
file(INSTALL DESTINATION "${datadir}/applications" TYPE FILE FILES "${stage}/app.quenzo.Quenzo.desktop")
# Gone again, so an install as root leaves nothing in the build tree that the user cannot
# write over.
file(REMOVE_RECURSE "${stage}")
