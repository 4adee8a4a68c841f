# ICU for the programs that fold or convert text: with SUITE_STATIC_LIBS its
# archives (Debian's libicu-dev ships them) are linked into the programs.
# FindICU takes the libraries it finds from the cache: they are set there, or
# cleared of archives when the switch is turned off, so that a build folder
# follows the switch.
foreach(component uc i18n data)
  string(TOUPPER ${component} name)
  if(SUITE_STATIC_LIBS)
    find_library(SUITE_ICU_${name}_ARCHIVE NAMES libicu${component}.a)
    if(NOT SUITE_ICU_${name}_ARCHIVE)
      message(FATAL_ERROR "SUITE_STATIC_LIBS: libicu${component}.a not found (libicu-dev)")
    endif()
    set(ICU_${name}_LIBRARY_RELEASE "${SUITE_ICU_${name}_ARCHIVE}" CACHE FILEPATH
        "ICU's ${component} library" FORCE)
  elseif(ICU_${name}_LIBRARY_RELEASE MATCHES "\\.a$")
    unset(ICU_${name}_LIBRARY_RELEASE CACHE)
  endif()
endforeach()
find_package(ICU REQUIRED COMPONENTS uc i18n data)
if(SUITE_STATIC_LIBS)
  # An archive does not name what it needs; the shared libraries do.
  find_package(Threads REQUIRED)
  set_property(TARGET ICU::i18n APPEND PROPERTY INTERFACE_LINK_LIBRARIES ICU::uc)
  set_property(TARGET ICU::uc APPEND PROPERTY INTERFACE_LINK_LIBRARIES ICU::data ${CMAKE_DL_LIBS}
                                                                        Threads::Threads)
endif()
