# The data-file dialog, the frame-number dialog, the colour dialog, the
# review placeholder's window, printing and print preview.
add_library(quenta_files_ui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/colour_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ctrl_file_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ctrl_load.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_no_dlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/native_print.cpp
  ${CMAKE_CURRENT_LIST_DIR}/print_form.cpp)
target_include_directories(quenta_files_ui PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(quenta_files_ui PUBLIC quenta_ui quenta_files ${wxWidgets_LIBRARIES})
