# The program's icons as pictures, for a Qt without Svg: the build machine's render_icon
# (packaging/host-tools, named by TESSORA_HOST_RENDER_ICON) draws each SVG of resources/ at the
# sizes the windows ask for, and the pictures go into tessora_core's resources as
# :/pictures/<folder>/<name>/<size>.png (platform/win/PngPictureIcon.cpp).
if(NOT TESSORA_HOST_RENDER_ICON)
    message(FATAL_ERROR "TESSORA_HOST_RENDER_ICON must name render_icon built for the build "
        "machine (packaging/host-tools; scripts/build-windows does that)")
endif()
# Toolbar pictures are designed at 32 x 32 and shown from 16 up to twice that on dense screens.
set(_toolbar_sizes 16 24 32 48 64)
set(_app_sizes 16 24 32 48 64 128 256)
set(_pictures)
set(_pictures_dir ${CMAKE_CURRENT_BINARY_DIR}/pictures)
file(GLOB _toolbar_svgs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/resources/toolbar/*.svg)
foreach(svg ${_toolbar_svgs} ${CMAKE_CURRENT_SOURCE_DIR}/resources/app/icon.svg)
    get_filename_component(_name ${svg} NAME_WE)
    get_filename_component(_folder ${svg} DIRECTORY)
    get_filename_component(_folder ${_folder} NAME)
    if(_folder STREQUAL "app")
        set(_sizes ${_app_sizes})
    else()
        set(_sizes ${_toolbar_sizes})
    endif()
    foreach(size ${_sizes})
        set(_png ${_pictures_dir}/${_folder}/${_name}/${size}.png)
        add_custom_command(OUTPUT ${_png}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${_pictures_dir}/${_folder}/${_name}
            COMMAND ${TESSORA_HOST_RENDER_ICON} ${svg} ${size} ${_png}
            DEPENDS ${svg} VERBATIM)
        set_source_files_properties(${_png} PROPERTIES
            QT_RESOURCE_ALIAS pictures/${_folder}/${_name}/${size}.png)
        list(APPEND _pictures ${_png})
    endforeach()
endforeach()
qt_add_resources(tessora_core pictures PREFIX / FILES ${_pictures})
