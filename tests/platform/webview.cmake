# The browser engine runs offscreen here; as root it needs its sandbox off, and there is no GPU.
# The test links the engine's code itself instead of loading the library.
shop_add_test(tst_webview SOURCES tst_webview.cpp
  LIBS shop_webview shop_banner_engine_code shop_test_support)
set_property(TEST tst_webview APPEND PROPERTY ENVIRONMENT
  "QTWEBENGINE_DISABLE_SANDBOX=1" "QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox --disable-gpu")
