# Stands in for a test whose tool was not found when the build was
# configured: it fails saying which tool and how to get it, rather than
# passing unchecked or failing without a word.
#   cmake -DTEST=<test> -DTOOL=<program> -DPACKAGE=<Debian package> -P missing_tool.cmake
find_program(found ${TOOL})
if(found)
  set(now "${TOOL} is at ${found} now, but the build was configured without it: configure again (cmake --preset <name>) to run the test.")
else()
  set(now "Install it with scripts/setup.sh ${PACKAGE} (or apt-get install ${PACKAGE}), then configure again (cmake --preset <name>).")
endif()
message(FATAL_ERROR "${TEST} needs ${TOOL}, which was not found when this build was configured. ${now}")
