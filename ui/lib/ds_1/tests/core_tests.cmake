set(gif_fixtures ${CMAKE_CURRENT_SOURCE_DIR}/gifs)

qor_add_gtest(NAME ds_vocab_test SOURCES ds_vocab_test.cpp ds_error_test.cpp LIBS ds_1)
qor_add_gtest(NAME ds_gif_test SOURCES ds_gif_test.cpp LIBS ds_1)
target_compile_definitions(ds_gif_test PRIVATE QOR_GIF_FIXTURES="${gif_fixtures}")

if(QOR_BUILD STREQUAL "native")
  # giflib is the reference decoder of the native tests and benchmark.
  find_package(GIF REQUIRED)
  qor_add_gtest(NAME ds_gif_reference_test SOURCES ds_gif_reference_test.cpp LIBS ds_1 GIF::GIF)
  target_compile_definitions(ds_gif_reference_test PRIVATE QOR_GIF_FIXTURES="${gif_fixtures}")
  qor_add_fuzzer(NAME fuzz_gif_decode SOURCES fuzz_gif_decode.cpp LIBS ds_1
                 SEEDS ${gif_fixtures}/gif87a.gif ${gif_fixtures}/interlaced.gif
                       ${gif_fixtures}/gif89a_transparent.gif ${gif_fixtures}/local_table.gif)
  qor_add_benchmark(NAME bench_gif_decode SOURCES bench_gif_decode.cpp LIBS ds_1 GIF::GIF)
endif()

if(QOR_BUILD STREQUAL "native")
  # Real pictures for the benchmark, made once in the build tree from
  # ImageMagick's built-in images: photographs and line art, 64 KB to 1.3 MB.
  set(bench_dir ${CMAKE_CURRENT_BINARY_DIR}/bench_gifs)
  set(bench_gifs)
  foreach(picture "netscape.gif|netscape: -resize 400%" "logo.gif|logo: -resize 150%"
               "rose.gif|rose: -resize 1500%" "wizard.gif|wizard: -resize 250%"
               "plasma.gif|-seed 11 -size 1600x1600 plasma:fractal +dither -colors 256")
    string(REPLACE "|" ";" parts "${picture}")
    list(GET parts 0 name)
    list(GET parts 1 args)
    separate_arguments(args UNIX_COMMAND "${args}")
    add_custom_command(OUTPUT ${bench_dir}/${name}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${bench_dir}
                       COMMAND /usr/bin/convert ${args} ${bench_dir}/${name}
                       COMMENT "Making benchmark picture ${name}" VERBATIM)
    list(APPEND bench_gifs ${bench_dir}/${name})
  endforeach()
  add_custom_target(bench_gif_pictures DEPENDS ${bench_gifs})
  add_dependencies(bench_gif_decode bench_gif_pictures)
  target_compile_definitions(bench_gif_decode PRIVATE QOR_BENCH_GIFS="${bench_dir}")
endif()
