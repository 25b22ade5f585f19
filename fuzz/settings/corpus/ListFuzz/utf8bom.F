/home/ユーザー/a.txt/home/x/한.txt
