# The PC's screen font (8 x 16 single-byte and 16 x 16 Shift-JIS glyphs),
# built from the shinonome bitmap fonts of the xfonts-shinonome package and
# placed beside nimbro-pc. Included from pc/CMakeLists.txt after the targets.
set(PC_FONT_DIR /usr/share/fonts/X11/misc CACHE PATH "Directory of the shinonome PCF fonts")
set(PC_FONT_FILE ${NIMBRO_PC_DIR}/PCFONT.BIN)
add_custom_command(OUTPUT ${PC_FONT_FILE}
  COMMAND pc-mkfont ${PC_FONT_FILE}
          ${PC_FONT_DIR}/shnm8x16a.pcf.gz ${PC_FONT_DIR}/shnm8x16r.pcf.gz ${PC_FONT_DIR}/shnmk16.pcf.gz
  DEPENDS pc-mkfont
  COMMENT "Building the PC screen font"
  VERBATIM)
add_custom_target(pc-font ALL DEPENDS ${PC_FONT_FILE})
target_compile_definitions(pc PRIVATE PC_FONT_DEFAULT="${PC_FONT_FILE}")
add_dependencies(pc pc-font)

# The glyphs of the DOS font service (12, 16 and 24 dots of JIS X 0208), from
# the shinonome 12- and 16-dot fonts and the efont 24-dot Unicode font.
set(PC_KANJI_FILE ${NIMBRO_PC_DIR}/KANJIFNT.BIN)
add_custom_command(OUTPUT ${PC_KANJI_FILE}
  COMMAND pc-mkkanji ${PC_KANJI_FILE}
          ${PC_FONT_DIR}/shnmk12.pcf.gz ${PC_FONT_DIR}/shnmk16.pcf.gz unicode:${PC_FONT_DIR}/f24.pcf.gz
  DEPENDS pc-mkkanji
  COMMENT "Building the DOS font service's glyphs"
  VERBATIM)
add_custom_target(pc-kanji-font ALL DEPENDS ${PC_KANJI_FILE})
target_compile_definitions(pc PRIVATE PC_KANJI_FONT_DEFAULT="${PC_KANJI_FILE}")
add_dependencies(pc pc-kanji-font)
