#include <cstdio>
#include <cstdlib>

int main()
{
	std::printf("This is a line of text to output.\n");
	std::printf("And this is another ");
	std::printf("line of text.\n\n");
	std::printf("This is a third line.\n");

	// A lost line shows only in the error indicator or at the close.
	if (std::ferror(stdout) != 0 || std::fclose(stdout) != 0) {
		std::perror("plinsk: write error");
		return EXIT_FAILURE;
	}
	return 0;
}
