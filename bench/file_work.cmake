# BM_BlockWhileFileWork builds the instrument's plug-in class in the benchmark process.
target_link_libraries(thrummel_bench PRIVATE thrummel_instrument)
