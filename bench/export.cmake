# Word export benchmark helpers; included from bench/CMakeLists.txt.
# bench_export_request turns a document file into an export request exactly as the host writes
# it; bench/bench_export.sh times olvenpress_v3 (and python-docx, for comparison) on it.
add_executable(bench_export_request ${CMAKE_CURRENT_LIST_DIR}/bench_export_request.cpp)
target_link_libraries(bench_export_request PRIVATE quild_core)
target_include_directories(bench_export_request PRIVATE ${PROJECT_SOURCE_DIR})
