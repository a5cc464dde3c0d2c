# The data files the program finds beside itself: the style files in Themes/ and the help pages
# in help/. They are copied fresh on every build, so edits and removals in data/ show at once.
set(tralvine_editor_data_dir ${CMAKE_BINARY_DIR}/editor)
add_custom_target(tralvine_editor_data ALL
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${tralvine_editor_data_dir}/Themes ${tralvine_editor_data_dir}/help
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/data/Themes ${tralvine_editor_data_dir}/Themes
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/data/help ${tralvine_editor_data_dir}/help
  COMMENT "Copying the editor's styles and help pages"
  VERBATIM)
if(TARGET tralvine-plugin-editor)
  add_dependencies(tralvine-plugin-editor tralvine_editor_data)
endif()
