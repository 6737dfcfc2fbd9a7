# Every library the build needs, found once for the whole tree, each with the Debian package that
# provides it: a missing one stops the configure step and names that package (scripts/install-deps
# installs them). Nothing is left out silently.
set(CMAKE_FIND_PACKAGE_TARGETS_GLOBAL ON)

function(tavik_missing what debian_packages)
  message(FATAL_ERROR "${what} not found: install the Debian package(s) ${debian_packages} "
                      "(scripts/install-deps does)")
endfunction()

# tavik_require_package(<find_package name> <Debian packages> [find_package arguments…])
macro(tavik_require_package name debian_packages)
  find_package(${name} QUIET ${ARGN})
  if(NOT ${name}_FOUND)
    tavik_missing("${name}" "${debian_packages}")
  endif()
endmacro()

# tavik_require_modules(<prefix> <Debian packages> <pkg-config modules…>): the imported target
# PkgConfig::<prefix>.
function(tavik_require_modules prefix debian_packages)
  pkg_check_modules(${prefix} QUIET IMPORTED_TARGET GLOBAL ${ARGN})
  if(NOT ${prefix}_FOUND)
    set(_modules ${ARGN})
    list(JOIN _modules " " _modules)
    tavik_missing("${_modules}" "${debian_packages}")
  endif()
endfunction()

tavik_require_package(PkgConfig pkg-config)
tavik_require_package(Threads libc6-dev)
tavik_require_package(nlohmann_json nlohmann-json3-dev)
tavik_require_package(ICU libicu-dev COMPONENTS uc i18n)
tavik_require_package(CURL libcurl4-openssl-dev)
tavik_require_modules(TAVIK_BROTLI libbrotli-dev libbrotlienc libbrotlidec)
tavik_require_modules(TAVIK_SODIUM libsodium-dev libsodium)
tavik_require_modules(TAVIK_ZIP libzip-dev libzip)
tavik_require_package(PNG libpng-dev)
if(NOT WIN32)
  # The real backend.
  tavik_require_modules(TAVIK_GTK "libgtk-3-dev libwebkit2gtk-4.1-dev libnotify-dev"
                        gtk+-3.0 webkit2gtk-4.1 libnotify)
endif()
if(TAVIK_TESTS)
  tavik_require_package(GTest "libgtest-dev libgmock-dev")
  tavik_require_package(ZLIB zlib1g-dev)
  tavik_require_modules(TAVIK_HTTPLIB libcpp-httplib-dev cpp-httplib)
endif()
