# The compile options of every build, the desktop's and the page's: C++17
# without extensions, a release build unless asked otherwise, -Wall -Wextra,
# and warnings as errors in CI (.ci/run exports TOLVARA_WERROR=ON).
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE)
    set(CMAKE_BUILD_TYPE Release)
endif()
add_compile_options(-Wall -Wextra)

option(TOLVARA_WERROR "Treat compiler warnings as errors" $ENV{TOLVARA_WERROR})
if(TOLVARA_WERROR)
    add_compile_options(-Werror)
endif()
