# What the Windows build takes from elsewhere, and how its programs run on this machine.

# Brotli's decoder, built from Brotli's own sources: pinned and hash-checked by the script.
set(KORVENA_THIRD_PARTY_DIR ${CMAKE_BINARY_DIR}/third_party)
execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/fetch-brotli.sh ${KORVENA_THIRD_PARTY_DIR}
                RESULT_VARIABLE brotli_fetched)
if(NOT brotli_fetched EQUAL 0)
  message(FATAL_ERROR "Brotli's sources could not be fetched (scripts/fetch-brotli.sh)")
endif()
set(BROTLI_C_DIR ${KORVENA_THIRD_PARTY_DIR}/brotli-1.0.9/c)
file(GLOB BROTLI_DECODER_SOURCES ${BROTLI_C_DIR}/common/*.c ${BROTLI_C_DIR}/dec/*.c)
add_library(korvena_brotli_decoder STATIC ${BROTLI_DECODER_SOURCES})
target_include_directories(korvena_brotli_decoder SYSTEM PUBLIC ${BROTLI_C_DIR}/include)
# The program only decodes; the tests compress their own fixtures.
file(GLOB BROTLI_ENCODER_SOURCES ${BROTLI_C_DIR}/enc/*.c)
add_library(korvena_brotli_encoder STATIC EXCLUDE_FROM_ALL ${BROTLI_ENCODER_SOURCES})
target_link_libraries(korvena_brotli_encoder PUBLIC korvena_brotli_decoder)

# nlohmann/json is header-only. Its headers come from the build machine's package through a
# folder of their own, so the machine's /usr/include, with its C library, stays off the
# cross compiler's path.
find_path(NLOHMANN_JSON_INCLUDE_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(json_include ${CMAKE_BINARY_DIR}/json-include)
file(MAKE_DIRECTORY ${json_include})
file(CREATE_LINK ${NLOHMANN_JSON_INCLUDE_DIR}/nlohmann ${json_include}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${json_include})

# The wide-character forms of the system's calls and macros.
add_compile_definitions(UNICODE _UNICODE)

# Tests start Windows programs under Wine, all in one prefix of this build folder.
set(KORVENA_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh ${KORVENA_WINEPREFIX})
