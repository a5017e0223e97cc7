# The instrument: every .cpp at the repository root (Thrumplug, GUIControls, Preferences, Timer,
# ...) goes into one static library; the plug-in files link it.
file(GLOB thrummel_instrument_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
if(thrummel_instrument_srcs)
  add_library(thrummel_instrument STATIC ${thrummel_instrument_srcs})
  target_compile_options(thrummel_instrument PRIVATE ${THRUMMEL_WARNINGS})
  target_include_directories(thrummel_instrument PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(thrummel_instrument PUBLIC thrummel_platform thrummel_iplug thrummel_engine)
else()
  add_library(thrummel_instrument INTERFACE)
  target_include_directories(thrummel_instrument INTERFACE ${CMAKE_SOURCE_DIR})
  target_link_libraries(thrummel_instrument INTERFACE thrummel_platform thrummel_iplug thrummel_engine)
endif()
