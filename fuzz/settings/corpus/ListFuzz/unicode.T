emoji 😀
한국어