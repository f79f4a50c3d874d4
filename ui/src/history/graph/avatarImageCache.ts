// Author avatars for the graph, fetched through the application once per address. An address
// that failed (no bytes, not an image, command error) is never asked again until the cache is
// cleared, so a dead avatar service costs one request per author.

export type AvatarFetcher = (address: string) => Promise<unknown>;
export type ImageFactory = (bytes: Uint8Array) => Promise<CanvasImageSource>;

/** Loads bytes as an image through a temporary object address, released once loaded or failed. */
export const loadImageFromBytes: ImageFactory = (bytes) =>
  new Promise((resolve, reject) => {
    const address = URL.createObjectURL(new Blob([bytes as BlobPart]));
    const image = new Image();
    image.onload = () => {
      URL.revokeObjectURL(address);
      resolve(image);
    };
    image.onerror = () => {
      URL.revokeObjectURL(address);
      reject(new Error('Avatar image failed to load'));
    };
    image.src = address;
  });

function toBytes(answer: unknown): Uint8Array | undefined {
  if (answer instanceof Uint8Array) return answer.length > 0 ? answer : undefined;
  if (!Array.isArray(answer) || answer.length === 0) return undefined;
  return Uint8Array.from(answer as number[]);
}

export class AvatarImageCache {
  readonly cache = new Map<string, CanvasImageSource>();
  readonly pending = new Set<string>();
  readonly failed = new Set<string>();
  private onImageLoaded: (() => void) | undefined;
  private generation = 0;

  constructor(
    private readonly fetchAvatar: AvatarFetcher,
    private readonly makeImage: ImageFactory = loadImageFromBytes,
  ) {}

  setRefreshCallback(callback: (() => void) | undefined) {
    this.onImageLoaded = callback;
  }

  /** The loaded image, or nothing; asks for it when it is neither pending nor failed. */
  getAvatar(address: string): CanvasImageSource | undefined {
    const image = this.cache.get(address);
    if (image) return image;
    if (!this.pending.has(address) && !this.failed.has(address)) void this.load(address);
    return undefined;
  }

  clear() {
    this.generation += 1;
    this.cache.clear();
    this.pending.clear();
    this.failed.clear();
    this.onImageLoaded = undefined;
  }

  private async load(address: string) {
    const generation = this.generation;
    this.pending.add(address);
    try {
      const bytes = toBytes(await this.fetchAvatar(address));
      if (!bytes) throw new Error('Empty response');
      const image = await this.makeImage(bytes);
      if (generation !== this.generation) return;
      this.cache.set(address, image);
      this.pending.delete(address);
      this.onImageLoaded?.();
    } catch {
      if (generation !== this.generation) return;
      this.pending.delete(address);
      this.failed.add(address);
    }
  }
}
