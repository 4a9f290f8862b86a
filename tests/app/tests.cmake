# Until the application library exists, the toolkit's own start-up is tested
# on its own.
if(NOT TARGET ostrel_app)
  ostrel_test_folder(app LINK ostrel::wx)
endif()
