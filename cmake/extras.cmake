# The model pack: assets/models is packed into a generated source at build time and
# compiled into the core library beside the model store (g_pak_start .. g_pak_end). The packer links nothing of
# the game, so it can run before the library is built.
set(KES_MODEL_DIR ${CMAKE_SOURCE_DIR}/assets/models)
set(KES_MODEL_PACK ${CMAKE_BINARY_DIR}/generated/model_pack.cpp)
file(GLOB KES_MODEL_FILES CONFIGURE_DEPENDS ${KES_MODEL_DIR}/*.obj ${KES_MODEL_DIR}/index.txt)

if(CMAKE_CROSSCOMPILING)
  # A cross build packs with the packer built for this machine (cmake/windows.cmake).
  set(packer ${KES_HOST_MODELPAK})
  set(packer_deps kes_host_modelpak ${KES_HOST_MODELPAK})
else()
  add_executable(modelpak ${CMAKE_SOURCE_DIR}/tools/pack/modelpak.cpp)
  set(packer modelpak)
  set(packer_deps modelpak)
endif()

add_custom_command(
  OUTPUT ${KES_MODEL_PACK}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${packer} ${KES_MODEL_DIR} ${KES_MODEL_PACK}
  DEPENDS ${packer_deps} ${KES_MODEL_FILES}
  COMMENT "Packing assets/models"
  VERBATIM)
target_sources(kes_core PRIVATE ${KES_MODEL_PACK})
