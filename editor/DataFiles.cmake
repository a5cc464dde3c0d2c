# The data files the program finds beside itself: the style files in Themes/, the help pages
# in help/, the action tree's syntax.txt and the window's icon. They are copied fresh on every
# build, so edits and removals in data/ show at once.
set(tralvine_editor_data_dir ${CMAKE_BINARY_DIR}/editor)
add_custom_target(tralvine_editor_data ALL
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${tralvine_editor_data_dir}/Themes ${tralvine_editor_data_dir}/help
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/data/Themes ${tralvine_editor_data_dir}/Themes
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/data/help ${tralvine_editor_data_dir}/help
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/data/syntax.txt ${tralvine_editor_data_dir}/syntax.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/data/desktop/tralvine-plugin-editor.svg
          ${tralvine_editor_data_dir}/tralvine-plugin-editor.svg
  COMMENT "Copying the editor's styles, help pages and action tree"
  VERBATIM)
if(TARGET tralvine-plugin-editor)
  add_dependencies(tralvine-plugin-editor tralvine_editor_data)
endif()
