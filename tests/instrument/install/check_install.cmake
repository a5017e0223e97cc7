# Installs the build into a fresh prefix and checks that both plug-in files and their resource
# folders land in <prefix>/lib/vst. Run with -DBUILD_DIR=... -DPREFIX=...
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(build ThrummelStereo Thrummel)
  set(vst ${PREFIX}/lib/vst)
  foreach(file ${build}.so
      ${build}.component/Contents/Resources/Thrummel.xml
      ${build}.component/Contents/Resources/background.png
      ${build}.component/Contents/Resources/splash_bg.png
      ${build}.component/Contents/Resources/splash_mapping_original.png
      ${build}.component/Contents/Resources/splash_mapping_tapperline.png
      ${build}.component/Contents/Resources/splash_disable.png
      ${build}.component/Contents/Resources/tapperline.html
      ${build}.component/Contents/Resources/mappings.html)
    if(NOT EXISTS ${vst}/${file})
      message(FATAL_ERROR "not installed: ${vst}/${file}")
    endif()
  endforeach()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
