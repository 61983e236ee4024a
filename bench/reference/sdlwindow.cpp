// The yardstick of bench_window: the least an SDL program does to show its
// first picture in a window, as the player does it (a 640x400 window, a
// renderer synchronised to the display, a streaming texture). Like the
// player's --shot, it writes FILE just before the picture is presented, so
// that both are timed the same way. Usage: sdlwindow FILE
#include <SDL.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sdlwindow FILE\n");
    return 2;
  }
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "sdlwindow: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("sdlwindow", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 400, 0);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC) : nullptr;
  SDL_Texture* texture =
      renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 640, 400) : nullptr;
  if (!texture) {
    std::fprintf(stderr, "sdlwindow: %s\n", SDL_GetError());
    return 1;
  }
  std::vector<uint32_t> pixels(640 * 400, 0xFF202020u);
  SDL_UpdateTexture(texture, nullptr, pixels.data(), 640 * 4);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, nullptr);
  // As many bytes as the player's shot of a page (a 256-colour BMP).
  std::vector<unsigned char> shot(54 + 1024 + 64000, 0);
  if (std::FILE* f = std::fopen(argv[1], "wb")) {
    std::fwrite(shot.data(), 1, shot.size(), f);
    std::fclose(f);
  }
  SDL_RenderPresent(renderer);
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
