# BM_PluginProcess and BM_PluginTimeToFirstBlock load the stereo plug-in file.
target_link_libraries(thrummel_bench PRIVATE PkgConfig::CAIRO ${CMAKE_DL_LIBS})
target_compile_definitions(thrummel_bench PRIVATE STEREO_PLUGIN="$<TARGET_FILE:ThrummelStereo>")
add_dependencies(thrummel_bench ThrummelStereo)
