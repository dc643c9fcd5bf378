# Core and office must stay free of Qt Widgets. A bare <QWidget> include
# already fails there (the Widgets include folder is not on their path); this
# folder, searched first, turns <QtWidgets/...> includes into an error too.
function(ruvo_forbid_widgets target)
  target_include_directories(${target} BEFORE PRIVATE ${PROJECT_SOURCE_DIR}/cmake/forbid-widgets)
endfunction()

# Sources of a library folder: every .cpp/.h below it.
function(ruvo_glob_sources out dir)
  file(GLOB_RECURSE _files CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  set(${out} ${_files} PARENT_SCOPE)
endfunction()
